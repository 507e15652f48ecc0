#pragma once
// Helpers for the selection tests: control files around one population block, their
// translation (here or in a child that may stop), and the text of a fatal control-file report.
#include <memory>
#include <string>

#include "sim/sim_class.h"
#include "support/read_control.h"
#include "support/run_binary.h"
#include "support/stop_text.h"

namespace selection_test {

// A whole control file with one population "p" of `ng` generations, 10 males and 20 females
// as founders, and `statements` inside its block.
std::string ControlFile(int ng, const std::string& statements);

// Reads, matches and translates a control file; null (and a test failure) when the grammar
// refuses it.
std::unique_ptr<SimClass<unsigned char>> Translate(const std::string& text);
// The same in a child process with plain tags, for files that stop the run.
using orvak_test::TranslateInChild;

using orvak_test::AbortText;
using orvak_test::FatalReport;
using orvak_test::PlainTags;

}  // namespace selection_test
