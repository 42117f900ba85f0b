# Shared by ./run, ./test, ./package and fuzz/run: install what is missing, then build.

# Debian packages the tool needs to build and show its texts (Qt's own in Chinese too).
BUILD_PACKAGES=(g++ make cmake qt6-base-dev qt6-serialport-dev qt6-svg-dev libqcustomplot-dev libgl-dev fonts-wqy-microhei fonts-dejavu-core qt6-translations-l10n)
# What ./package adds: dpkg-shlibdeps and dpkg-buildflags, the Debian checkers,
# and file for telling the icons' sizes.
PACKAGE_PACKAGES=(dpkg-dev file lintian desktop-file-utils appstream)
# What the test suites add: an independent Modbus master to check the
# simulator against, Liberation Sans (Arial's metrics) for the window's look,
# Gnumeric, a real spreadsheet to read the CSV files back, and the time zones
# the local-time offsets are checked in (St. John's, Adelaide, Lord Howe),
# pgrep, with which the mbpoll check names a simulator that will not end,
# and poppler's pdftotext and pdftoppm, to read a saved PDF report back.
TEST_PACKAGES=(mbpoll fonts-liberation gnumeric tzdata procps poppler-utils)
# What fuzz/run adds: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

have_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# ensure_packages PKG... : installs only the missing ones, with sudo when not root.
ensure_packages() {
  local missing=() p
  for p in "$@"; do have_package "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "$0: these Debian packages are missing: ${missing[*]}" >&2
      echo "$0: run as root or install sudo, or install them by hand (apt-get install ${missing[*]})." >&2
      exit 1
    fi
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "$0: apt-get not found; install these packages: ${missing[*]}" >&2
    exit 1
  fi
  echo "$0: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another install may hold dpkg's lock (a parallel script, unattended upgrades): wait for it.
  local wait=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
    { $sudo apt-get "${wait[@]}" update >/dev/null && $sudo apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null; } ||
    { echo "$0: could not install ${missing[*]}" >&2; exit 1; }
}

# ZPV_JOBS caps the build and test jobs on a shared machine.
njobs() { echo "${ZPV_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log" >&2; echo "$0: configuring failed" >&2; exit 1; }
  cmake --build "$dir" -j "$(njobs)" >"$dir/build.log" 2>&1 ||
    { tail -n 60 "$dir/build.log" >&2; echo "$0: the build failed (full log: $dir/build.log)" >&2; exit 1; }
}
