#pragma once
// The mutation operator's parameters and counters.

template <class T>
struct CMutation {
};
