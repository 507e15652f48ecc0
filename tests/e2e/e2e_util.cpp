#include "e2e_util.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace e2e {

std::string SeedFileText(std::uint32_t base) {
  std::uint32_t w[624];
  w[0] = base;
  for (int i = 1; i < 624; ++i) w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
  std::string text = "State vector for MT19937:\n";
  char buf[32];
  for (int i = 0; i < 624; ++i) {
    std::snprintf(buf, sizeof buf, "%12lu", static_cast<unsigned long>(w[i]));
    text += buf;
    text += (i % 8 == 7) ? "\n" : " ";
  }
  return text;
}

std::vector<unsigned long> SeedWords(const std::string& text) {
  std::istringstream in(text);
  std::string first;
  std::getline(in, first);
  std::vector<unsigned long> words;
  unsigned long v;
  while (words.size() < 624 && in >> v) words.push_back(v);
  return words;
}

std::map<std::string, std::string> ReadTree(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(entry.path(), dir).string();
    files[rel] = orvak_test::ReadFile(entry.path().string());
  }
  return files;
}

Run RunControl(const orvak_test::TempDir& dir, const std::string& name, const std::string& control,
               const std::string& seed, const std::string& outFolder,
               const std::vector<std::string>& args, int timeoutSeconds) {
  dir.Write(name, control);
  if (!seed.empty()) dir.Write("seed.txt", seed);
  std::vector<std::string> all = args;
  all.push_back(name);
  orvak_test::RunOptions options;
  options.WorkDir = dir.Path();
  options.TimeoutSeconds = timeoutSeconds;
  Run run;
  run.Result = orvak_test::RunOrvak(all, options);
  run.Files = ReadTree(dir / outFolder);
  return run;
}

std::multiset<std::string> CrossoverRecords(const std::string& content) {
  std::multiset<std::string> records;
  std::istringstream in(content);
  std::string line, record;
  auto flush = [&] {
    if (!record.empty()) records.insert(record);
    record.clear();
  };
  // "I" opens a record, "S" and "D" lines extend it; any other line stands alone.
  while (std::getline(in, line)) {
    const bool opens = line.compare(0, 2, "I ") == 0;
    const bool extends = !record.empty() && (line.compare(0, 2, "S ") == 0 ||
                                             line.compare(0, 2, "D ") == 0);
    if (extends) {
      record += line + "\n";
      continue;
    }
    flush();
    record = line + "\n";
    if (!opens) flush();
  }
  flush();
  return records;
}

void ExpectSameFiles(const std::map<std::string, std::string>& a,
                     const std::map<std::string, std::string>& b,
                     const std::set<std::string>& skip) {
  std::set<std::string> namesA, namesB;
  for (const auto& f : a)
    if (!skip.count(f.first)) namesA.insert(f.first);
  for (const auto& f : b)
    if (!skip.count(f.first)) namesB.insert(f.first);
  EXPECT_EQ(namesA, namesB);
  for (const std::string& name : namesA) {
    auto other = b.find(name);
    if (other == b.end()) continue;
    SCOPED_TRACE(name);
    if (name.find("_crosso") != std::string::npos) {
      EXPECT_EQ(CrossoverRecords(a.at(name)), CrossoverRecords(other->second));
    } else {
      // Compare sizes and digests first so that a difference does not print megabytes.
      EXPECT_EQ(a.at(name).size(), other->second.size());
      EXPECT_EQ(Digest(a.at(name)), Digest(other->second));
    }
  }
}

std::string Digest(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

std::string SmallControl::Text() const {
  std::string text = "seed = \"seed.txt\";\nnthread = 2;\nnrep = " + std::to_string(Reps) +
                     ";\n" + Variances + "\nbegin_hp;\n  hg_size = " + HgSize +
                     ";\nend_hp;\n\nbegin_pop = \"p\";\n" + Pop;
  if (!PopOutput.empty()) text += "  begin_popoutput;\n" + PopOutput + "  end_popoutput;\n";
  text += "end_pop;\n\nbegin_genome;\n" + Genome;
  for (const std::string& chr : Chroms) text += chr;
  return text + "end_genome;\n\nbegin_output;\n  output_folder = \"out\";\n" + Output +
         "end_output;\n";
}

std::string ChrBlock(const std::map<std::string, std::string>& over) {
  static const char* const kOrder[] = {"chrlen", "nmloci", "mpos", "nma", "maf", "nqloci",
                                       "qpos",   "nqa",    "qaf",  "qae", "extra"};
  static const std::map<std::string, std::string> kBase = {
      {"chrlen", "chrlen = 100;"}, {"nmloci", "nmloci = 10;"}, {"mpos", "mpos = rnd;"},
      {"nma", "nma = all 2;"},     {"maf", "maf = eql;"},      {"nqloci", "nqloci = 1;"},
      {"qpos", "qpos = rnd;"},     {"nqa", "nqa = all 2;"},    {"qaf", "qaf = eql;"},
      {"qae", "qae = rnd;"},       {"extra", ""}};
  std::string block = "  begin_chr = 1;\n";
  for (const char* key : kOrder) {
    const auto it = over.find(key);
    const std::string& statement = it != over.end() ? it->second : kBase.at(key);
    if (!statement.empty()) block += "    " + statement + "\n";
  }
  return block + "  end_chr;\n";
}

}  // namespace e2e
