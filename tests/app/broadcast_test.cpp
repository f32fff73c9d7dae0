// The status broadcast and its listener list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/broadcast.h"
#include "tests/support/message_log.h"

namespace {

// With no listener registered the list head is null, and the captured stdout shows that neither a
// formatted nor a plain text is printed anywhere in that case.
TEST(Broadcast, WithNobodyListeningAFormattedTextGoesNowhere)
{
    ASSERT_EQ(message_listeners, nullptr);
    testing::internal::CaptureStdout();
    broadcast_message("Unknown command received #%i", 241);
    broadcast_text("Press any key to continue...");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A new listener goes to the head of the list, so the one registered last hears each text first.
// Leaving the inner scope unregisters both, which must leave the head null again.
TEST(Broadcast, EveryListenerGetsEachTextOnceInListOrder)
{
    std::vector<std::string> order;
    test_support::t_message_log first(&order, "1:"), second(&order, "2:");
    {
        test_support::t_listening listen_first(&first);
        test_support::t_listening listen_second(&second); // now at the head
        broadcast_message("Connected to %s", "...");
        broadcast_text("Quarnel");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2:Connected to ...", "1:Connected to ...", "2:Quarnel",
                                               "1:Quarnel"}));
    EXPECT_EQ(message_listeners, nullptr);
}

// Formatting that ends in an empty text calls no listener at all.
TEST(Broadcast, AnEmptyFormattedTextReachesNobody)
{
    std::vector<std::string> order;
    test_support::t_message_log log(&order, "");
    test_support::t_listening listen(&log);
    broadcast_message("%s", "");
    EXPECT_TRUE(order.empty());
}

// A 5000-byte text is cut to its first 1023 bytes, and the listener still gets it once.
TEST(Broadcast, ALongTextIsCutTo1023Bytes)
{
    std::vector<std::string> order;
    test_support::t_message_log log(&order, "");
    test_support::t_listening listen(&log);
    std::string long_text(5000, 'w');
    broadcast_message("%s", long_text.c_str());
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], std::string(1023, 'w'));
}

} // namespace
