// A private working directory for running the real QZLOAD binary: fixture text files, question
// files made with the keyed layer, the run's output and exit status, the stored records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "records/QuestionRecord.h"

namespace importtest {

// What one run of QZLOAD left behind.
struct RunResult {
    int exitStatus = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// A stored question in text form.
struct StoredQuestion {
    int number;
    std::string question;
    std::string answer;
    bool operator==(const StoredQuestion&) const = default;
};

class ImportFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    // Writes `bytes` to the file `name` in the working directory.
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;

    // Creates an empty question file with the quiz's keys.
    void createQuestionFile(const std::string& name) const;

    // Appends questions through the keyed layer, numbered on from the highest, as the module's
    // sysop editor does; texts "Q<n>" and "A<n>".
    void addThroughLayer(const std::string& name, int count) const;

    // Every record of the file in key order; each is checked to be zero behind its texts, and
    // the file to pass the layer's check.
    std::vector<StoredQuestion> storedQuestions(const std::string& name) const;

    // Runs QZLOAD in the working directory with `arguments`.
    RunResult runQzload(const std::vector<std::string>& arguments) const;

    // The standard output from the opening progress line on (the banner removed); the whole
    // output if there is no opening line.
    static std::string progressOf(const RunResult& run);

private:
    std::filesystem::path dir_;
};

// The usage text, line for line.
inline const std::string USAGE_TEXT =
    "Syntax is:\n\n"
    "QZLOAD <import.TXT> <file.DAT>\n\n"
    "Where\n"
    "<import.TXT> is the text file with Quizmoot questions and answers\n"
    "<file.DAT>   is the question file to import into\n\n";

}  // namespace importtest
