// The status broadcast: status and diagnostic texts handed to every listener
// on one program-wide list. The program itself registers none.
#pragma once

#if defined(__GNUC__)
#define VORLIX_PRINTF_FORMAT(format_index, first_argument)                                                   \
    __attribute__((format(printf, format_index, first_argument)))
#else
#define VORLIX_PRINTF_FORMAT(format_index, first_argument)
#endif

class t_message_listener
{
public:
    t_message_listener* next = nullptr; // the following listener; null at the end

    virtual ~t_message_listener() = default;
    // One text, NUL-terminated, valid only during the call.
    virtual void on_message(const char* text) = 0;
};

// Head of the listener list; null while nobody listens.
extern t_message_listener* message_listeners;

// Formats into at most 1023 bytes and hands a non-empty result to every
// listener in list order.
void broadcast_message(const char* format, ...) VORLIX_PRINTF_FORMAT(1, 2);
// Hands a fixed text to every listener in list order.
void broadcast_text(const char* text);
