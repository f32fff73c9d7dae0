// The key codes of the console's key records (t_input_record in platform.h):
// Windows virtual-key codes, written once here and used by name everywhere
// else. The Windows layer checks them against the system's own values.
//
// Letter and digit keys have no names: their code is the character of the
// key, 'A'..'Z' and '0'..'9' (the key, not the character typed: Shift+1
// is key '1').
#pragma once

#include <cstdint>

namespace platform::vk {

constexpr uint16_t none = 0x00;   // a character no key of a US keyboard gives
constexpr uint16_t cancel = 0x03; // Ctrl+Break
constexpr uint16_t back = 0x08;   // Backspace
constexpr uint16_t tab = 0x09;
constexpr uint16_t clear = 0x0C; // keypad 5 with Num Lock off ("begin")
constexpr uint16_t enter = 0x0D;
constexpr uint16_t shift = 0x10;
constexpr uint16_t control = 0x11;
constexpr uint16_t menu = 0x12;    // Alt
constexpr uint16_t capital = 0x14; // Caps Lock
constexpr uint16_t final = 0x18;
constexpr uint16_t escape = 0x1B;
constexpr uint16_t space = 0x20;
constexpr uint16_t prior = 0x21; // Page Up
constexpr uint16_t next = 0x22;  // Page Down
constexpr uint16_t end = 0x23;
constexpr uint16_t home = 0x24;
constexpr uint16_t left = 0x25;
constexpr uint16_t up = 0x26;
constexpr uint16_t right = 0x27;
constexpr uint16_t down = 0x28;
constexpr uint16_t insert = 0x2D;
constexpr uint16_t del = 0x2E; // Delete

// The numeric keypad.
constexpr uint16_t numpad0 = 0x60; // numpad0 + 0..9
constexpr uint16_t multiply = 0x6A;
constexpr uint16_t add = 0x6B;
constexpr uint16_t separator = 0x6C;
constexpr uint16_t subtract = 0x6D;
constexpr uint16_t decimal = 0x6E;
constexpr uint16_t divide = 0x6F;

// Function keys: consecutive codes from F1.
constexpr uint16_t f1 = 0x70, f2 = 0x71, f3 = 0x72, f4 = 0x73, f5 = 0x74, f6 = 0x75;
constexpr uint16_t f7 = 0x76, f8 = 0x77, f9 = 0x78, f10 = 0x79, f11 = 0x7A, f12 = 0x7B;
constexpr uint16_t f13 = 0x7C, f14 = 0x7D, f15 = 0x7E, f16 = 0x7F, f17 = 0x80, f18 = 0x81;
constexpr uint16_t f19 = 0x82, f20 = 0x83, f21 = 0x84, f22 = 0x85, f23 = 0x86, f24 = 0x87;
// F1 + n - 1 for n in 1..24.
constexpr uint16_t function_key(int n)
{
    return static_cast<uint16_t>(f1 + n - 1);
}

// Punctuation keys, named after what they give on a US keyboard.
constexpr uint16_t oem_1 = 0xBA;      // ; :
constexpr uint16_t oem_plus = 0xBB;   // = +
constexpr uint16_t oem_comma = 0xBC;  // , <
constexpr uint16_t oem_minus = 0xBD;  // - _
constexpr uint16_t oem_period = 0xBE; // . >
constexpr uint16_t oem_2 = 0xBF;      // / ?
constexpr uint16_t oem_3 = 0xC0;      // ` ~
constexpr uint16_t oem_4 = 0xDB;      // [ {
constexpr uint16_t oem_5 = 0xDC;      // \ |
constexpr uint16_t oem_6 = 0xDD;      // ] }
constexpr uint16_t oem_7 = 0xDE;      // ' "

} // namespace platform::vk
