// A status listener for tests: records every broadcast text.
#pragma once

#include <string>
#include <vector>

#include "app/broadcast.h"

namespace test_support {

class t_message_log : public t_message_listener
{
public:
    t_message_log(std::vector<std::string>* texts, std::string prefix = "")
        : texts_(texts), prefix_(std::move(prefix))
    {}
    void on_message(const char* text) override { texts_->push_back(prefix_ + text); }

private:
    std::vector<std::string>* texts_;
    std::string prefix_;
};

// Puts a listener at the head of the list for the scope, and takes it off.
class t_listening
{
public:
    explicit t_listening(t_message_listener* listener) : listener_(listener)
    {
        listener_->next = message_listeners;
        message_listeners = listener_;
    }
    ~t_listening()
    {
        for (t_message_listener** link = &message_listeners; *link != nullptr; link = &(*link)->next) {
            if (*link == listener_) {
                *link = listener_->next;
                break;
            }
        }
        listener_->next = nullptr;
    }
    t_listening(const t_listening&) = delete;
    t_listening& operator=(const t_listening&) = delete;

private:
    t_message_listener* listener_;
};

} // namespace test_support
