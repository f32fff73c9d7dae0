// Events and the wait on several handles: the system's event objects and
// WaitForMultipleObjects, one call each.
#include "platform/win32/win32_internal.h"

namespace platform {

using win32::as_handle;
using win32::from_handle;

t_handle create_event(bool manual_reset, bool initially_signalled)
{
    HANDLE event = CreateEventA(nullptr, manual_reset, initially_signalled, nullptr);
    // CreateEventA reports failure as NULL; the layer's callers test for the
    // invalid value.
    return event ? from_handle(event) : invalid_handle;
}

void set_event(t_handle event)
{
    SetEvent(as_handle(event));
}

void close_event(t_handle event)
{
    if (event != invalid_handle && event != null_handle)
        CloseHandle(as_handle(event));
}

namespace {

// Files, pipes and devices other than the console count as signalled at all
// times, though nothing will ever be ready on them (standard input redirected
// from a file or at the end of a pipe): they take no part in the wait. Nor
// does a handle that is missing (a process started without standard input
// has none) or no longer valid: the wait would fail on it.
bool can_become_ready(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE: return false;
    case FILE_TYPE_CHAR: {
        DWORD mode = 0;
        return GetConsoleMode(handle, &mode) != 0;
    }
    default: { // events and other waitable objects, or no object at all
        DWORD flags = 0;
        return GetHandleInformation(handle, &flags) != 0;
    }
    }
}

// The position in list of the handle that ended the wait; -1 when it failed.
int ended_by(DWORD result, DWORD waited)
{
    if (result < WAIT_OBJECT_0 + waited)
        return static_cast<int>(result - WAIT_OBJECT_0);
    // An abandoned mutex is still the handle that ended the wait.
    if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + waited)
        return static_cast<int>(result - WAIT_ABANDONED_0);
    return -1;
}

} // namespace

int wait_any(const t_handle* handles, int count)
{
    if (count <= 0 || count > MAXIMUM_WAIT_OBJECTS)
        return -1;
    HANDLE list[MAXIMUM_WAIT_OBJECTS];
    int index_of[MAXIMUM_WAIT_OBJECTS];
    DWORD waited = 0;
    for (int i = 0; i < count; ++i) {
        HANDLE handle = as_handle(handles[i]);
        if (!can_become_ready(handle))
            continue;
        list[waited] = handle;
        index_of[waited] = i;
        ++waited;
    }
    if (waited == 0)
        return -1;
    for (;;) {
        int ended = ended_by(WaitForMultipleObjects(waited, list, FALSE, INFINITE), waited);
        if (ended < 0)
            return -1;
        // Room to send alone is no arrival on the connection: it went to the
        // socket's writable event, which this wait reports if it has it.
        if (win32::brings_data_or_close(list[ended]))
            return index_of[ended];
    }
}

} // namespace platform
