// The numbered message catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/err_msg.h"
#include "reader_harness.h"

using reader_test::RunPlainInChild;

TEST(ErrMsg, HoldsEveryCodeButFortySix) {
  CErrMsg msgs;
  for (short code = 1; code <= 68; ++code) {
    if (code == 46) continue;
    SCOPED_TRACE(code);
    const char* text = msgs.GetErrMsg(code);
    ASSERT_NE(text, nullptr);
    if (code == 1)
      EXPECT_STREQ(text, "Parse error");
    else
      EXPECT_EQ(std::strncmp(text, "Error - ", 8), 0) << text;
  }
}

TEST(ErrMsg, TextsAreKeptAsWritten) {
  struct Case {
    short code;
    const char* text;
  };
  const Case cases[] = {
      {3, "Error - Expecting a alphnumeric"},
      {5, "Error - Expecting '='"},
      {24, "Error - Statement is not valid or it is used out of proper order"},
      {47, "Error - \"hp\" is a reserved population name. Use another name"},
      {52, "Error - Number of alleles cannot be larger than"},
      {53, "Error - QTL heritability cannot be larger than overal heritability"},
      {56, "Error - Variance due to QTL cannot be generated in the last historical generation. "
           "One of the following might be the cause:\n             1) no QTL is segregating\n"
           "             2) all individuals have the same QTL genotype"},
      {61, "Error - Illegal character(s) found in population name.\nLegal characters: \" "
           "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz\""},
      {68, "Error - Number of elite lines must not exceed"},
  };
  CErrMsg msgs;
  for (const Case& c : cases) EXPECT_STREQ(msgs.GetErrMsg(c.code), c.text) << c.code;
}

TEST(ErrMsg, FirstRegistrationWinsAndTextIsCopied) {
  CErrMsg msgs;
  char text[] = "Error - second entry";
  msgs.SetErrMsg(5, text);
  EXPECT_STREQ(msgs.GetErrMsg(5), "Error - Expecting '='");
  msgs.SetErrMsg(200, text);
  text[0] = 'X';
  EXPECT_STREQ(msgs.GetErrMsg(200), "Error - second entry");
}

TEST(ErrMsg, UnknownCodeStopsTheRun) {
  for (short code : {short(46), short(0), short(69), short(-1)}) {
    const auto r = RunPlainInChild([code] {
      CErrMsg msgs;
      msgs.GetErrMsg(code);
    });
    EXPECT_EQ(r.Status, 1) << code;
    EXPECT_EQ(r.Err.rfind("Error - Message is not fonud!\n", 0), 0u) << r.Err;
  }
}
