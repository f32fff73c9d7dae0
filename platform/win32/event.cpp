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
// from a file or at the end of a pipe): they take no part in the wait.
bool can_become_ready(HANDLE handle)
{
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE: return false;
    case FILE_TYPE_CHAR: {
        DWORD mode = 0;
        return GetConsoleMode(handle, &mode) != 0;
    }
    default: // events and other waitable objects
        return true;
    }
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
    DWORD result = WaitForMultipleObjects(waited, list, FALSE, INFINITE);
    if (result < WAIT_OBJECT_0 + waited)
        return index_of[result - WAIT_OBJECT_0];
    // An abandoned mutex is still the handle that ended the wait.
    if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + waited)
        return index_of[result - WAIT_ABANDONED_0];
    return -1;
}

} // namespace platform
