// The service manager's notices through libsystemd's sd_notify; see ServiceNotice.h.
#include "board/admin/ServiceNotice.h"

#include <systemd/sd-daemon.h>

namespace server {

void noticeReady(const std::string& status) {
    ::sd_notify(0, ("READY=1\nSTATUS=" + status).c_str());
}

void noticeStopping() {
    ::sd_notify(0, "STOPPING=1\nSTATUS=Closing down");
}

}  // namespace server
