// The session log: a file that receives the host's data bytes as the
// telnet loop hands them on. It never ends the session: a failure stops the
// writing and is kept for one line at the end of the run.
#pragma once

#include <string>

#include "io/stream.h"

namespace io {

class t_session_log : public t_output_stream
{
public:
    // Creates the file, or empties it. A file it creates is its owner's
    // alone (mode 0600): it may hold what the host echoed, passwords too.
    explicit t_session_log(std::string file_path);
    ~t_session_log() override;
    t_session_log(const t_session_log&) = delete;
    t_session_log& operator=(const t_session_log&) = delete;

    // Every byte, or nothing once the file has failed.
    int32_t write(const uint8_t* source, int32_t count) override;

    // The line naming the failure ("vorlix: the session log FILE could not
    // be written: REASON"), empty when there was none.
    std::string fault() const;

private:
    std::string path;
    platform::t_handle file = platform::invalid_handle;
    int error = 0;       // the first failure's error number; 0: none
    bool opened = false; // the failure was at the opening
};

} // namespace io
