#pragma once
// The control-file reader: token list, grammar and matcher.

struct SCom {
};

class CLex {
 public:
};
