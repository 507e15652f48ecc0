#pragma once
// The catalogue of numbered control-file messages.

class CErrMsg {
 public:
  CErrMsg();  // registers every numbered message
  CErrMsg(const CErrMsg&) = delete;
  CErrMsg& operator=(const CErrMsg&) = delete;
  ~CErrMsg();

  // Appends an entry with a copy of text; an existing entry with the same code stays first.
  void SetErrMsg(short code, const char* text);
  // Text of the first entry with code; an unknown code stops the run.
  const char* GetErrMsg(short code);
  // The same text without its leading "Error - ", for printers that add the tag themselves
  // (Abort).
  const char* GetErrText(short code);

 private:
  struct SEntry {
    char* Text;
    short Code;
    SEntry* Next;
  };
  SEntry* First = nullptr;
  SEntry* Last = nullptr;
};
