// QZLOAD: imports a text file of question and answer line pairs into a Quizmoot question file.
#include <cstring>

#include "importer/Console.h"
#include "importer/FatalReport.h"
#include "importer/QuestionImport.h"
#include "platform/keyed/KeyedFile.h"

int main(int argc, char** argv) {
    qzload::clearScreenIfTerminal();
    qzload::printBanner();
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        qzload::printUsage();
        return qzload::EXIT_IMPORTED;
    }
    keyed::setFailureHandler(qzload::fatalReport);
    return qzload::importQuestions(argv[1], argv[2]);
}
