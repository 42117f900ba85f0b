#pragma once
// The ceiling of every wait for something that must happen. Waits end as soon
// as it happens, so this only sets how long a real hang takes to be reported:
// far above what the busiest machine needs, even under the sanitizers.
constexpr int kHangMs = 30000;
