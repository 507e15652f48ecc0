#pragma once
// Formatted text collected in large blocks and written to its file in order.

class CWriteBuffer {
 public:
};
