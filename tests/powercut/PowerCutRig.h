// A watched folder for the power-cut tests: the durable image's state folder beside it, the
// environment that loads the sync interposer into the programs a test runs, the baseline and
// the cut.
#pragma once

#include "tests/powercut/DurableImage.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

namespace powercut {

class PowerCutRig {
public:
    explicit PowerCutRig(std::string folder)
        : state_("powercut-state"), image_{state_.root().string(), std::move(folder)} {}

    const Image& image() const { return image_; }

    // "NAME=VALUE" for the programs run under the image: the interposer preloaded (after the
    // sanitizer's runtime in the sanitizer build), the two folders named.
    std::vector<std::string> environment() const {
        const std::string first = PRELOAD_FIRST;
        return {"LD_PRELOAD=" + (first.empty() ? "" : first + ":") + SYNC_INTERPOSER_PATH,
                std::string(STATE_VARIABLE) + "=" + image_.state,
                std::string(FOLDER_VARIABLE) + "=" + image_.folder};
    }

    bool baseline(std::string& cause) const { return takeBaseline(image_, cause); }
    bool cutPower(std::string& cause) const { return cut(image_, cause); }

private:
    testsupport::TempFolder state_;
    Image image_;
};

}  // namespace powercut
