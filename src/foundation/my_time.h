#pragma once
// Lap timer over process clock ticks.

class CMyTime {
 public:
};
