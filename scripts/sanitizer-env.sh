# Sourced by the scripts that run sanitized binaries. Leaks stay findings,
# ours included, except the ones wholly inside system libraries listed in
# lsan.supp beside this file.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
