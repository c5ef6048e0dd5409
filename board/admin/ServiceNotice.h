// What the board tells a service manager that started it (systemd with Type=notify, through
// sd_notify): that it is ready once it listens, and that it is stopping when it begins to close
// down. Started otherwise (no NOTIFY_SOCKET in the environment), each routine does nothing.
#pragma once

#include <string>

namespace server {

// READY=1, with `status` as the status line that `systemctl status` shows.
void noticeReady(const std::string& status);

// STOPPING=1: the board closes down (callers are being told).
void noticeStopping();

}  // namespace server
