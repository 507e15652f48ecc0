#pragma once
// The catalogue of numbered control-file messages.

class CErrMsg {
 public:
};
