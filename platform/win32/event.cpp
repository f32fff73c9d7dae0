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

int wait_any(const t_handle* handles, int count)
{
    if (count <= 0 || count > MAXIMUM_WAIT_OBJECTS)
        return -1;
    HANDLE list[MAXIMUM_WAIT_OBJECTS];
    for (int i = 0; i < count; ++i)
        list[i] = as_handle(handles[i]);
    DWORD result = WaitForMultipleObjects(static_cast<DWORD>(count), list, FALSE, INFINITE);
    if (result < WAIT_OBJECT_0 + static_cast<DWORD>(count))
        return static_cast<int>(result - WAIT_OBJECT_0);
    // An abandoned mutex is still the handle that ended the wait.
    if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + static_cast<DWORD>(count))
        return static_cast<int>(result - WAIT_ABANDONED_0);
    return -1;
}

} // namespace platform
