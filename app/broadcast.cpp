// The status broadcast over the listener list.
#include "app/broadcast.h"

#include <cstdarg>
#include <cstdio>

t_message_listener* message_listeners = nullptr;

void broadcast_message(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // An empty text or a formatting error reaches nobody.
    if (length <= 0)
        return;
    broadcast_text(text);
}

void broadcast_text(const char* text)
{
    for (t_message_listener* listener = message_listeners; listener != nullptr; listener = listener->next)
        listener->on_message(text);
}
