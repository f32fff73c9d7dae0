// The session log's file: opened at the start of the session, written as
// the bytes come, and the first failure kept.
#include "io/session_log.h"

#include <utility>

namespace io {

t_session_log::t_session_log(std::string file_path) : path(std::move(file_path))
{
    file = platform::create_private_file(path.c_str(), error);
    opened = file != platform::invalid_handle;
}

t_session_log::~t_session_log()
{
    platform::close_file(file);
}

int32_t t_session_log::write(const uint8_t* source, int32_t count)
{
    if (error != 0 || count <= 0)
        return 0;
    // A file may take fewer bytes than it was given: the rest follows.
    for (int32_t done = 0; done < count;) {
        long written =
            platform::write_file(file, source + done, static_cast<std::size_t>(count - done), error);
        if (written < 0)
            return 0;
        done += static_cast<int32_t>(written);
    }
    return count;
}

std::string t_session_log::fault() const
{
    if (error == 0)
        return {};
    const char* what = opened ? "written" : "opened";
    return "vorlix: the session log " + path + " could not be " + what + ": " + platform::error_text(error);
}

} // namespace io
