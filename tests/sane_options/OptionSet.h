// Every option of a handle built from capabilities and configured masks in the order a handle offers
// them, for tests that look at the options together.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "backend/option/optioncomposition.h"
#include "backend/option/optioncount.h"
#include "backend/option/optiondocsource.h"
#include "backend/option/optiongroup.h"
#include "backend/option/optionpageformat.h"
#include "backend/option/optionpreview.h"
#include "backend/option/optionresolution.h"
#include "backend/option/optionside.h"

namespace optiontest {

struct OptionSet {
    explicit OptionSet(const KestrinFramework::KSRPSDK::KSRPCapabilities& caps,
                       unsigned configuredResolutions = 0, unsigned configuredCompositions = 0);

    const SANE_Option_Descriptor* descriptor(int n) const;
    SANE_Status control(int n, SANE_Action action, void* value, SANE_Int* info);
    // The option's number by name, -1 when it is not offered.
    int find(const std::string& name) const;
    std::vector<std::string> names() const;
    // The texts of the named option's string list; empty when it is not offered.
    std::vector<std::string> stringList(const std::string& name) const;
    // What saneconformance::CheckOptions finds wrong with the options.
    std::vector<std::string> problems();

    // Text and word access by option name; the info of the last set in `info`.
    std::string getText(const std::string& name);
    SANE_Status setText(const std::string& name, const std::string& text);
    SANE_Word getWord(const std::string& name);
    SANE_Status setWord(const std::string& name, SANE_Word& value);

    KestrinFramework::KSRPSDK::KSRPCapabilities caps;
    SANEBackendVREX::OptionCount count;
    SANEBackendVREX::OptionPreview preview;
    SANEBackendVREX::OptionGroup quality{"Image Quality"};
    SANEBackendVREX::OptionGroup area{"Scan Area"};
    std::unique_ptr<SANEBackendVREX::OptionImageComposition> mode;
    std::unique_ptr<SANEBackendVREX::OptionResolution> resolution;
    SANEBackendVREX::OptionSide left, right, top, bottom;
    std::unique_ptr<SANEBackendVREX::OptionDocSource> source;
    std::unique_ptr<SANEBackendVREX::OptionPageFormat> pageFormat;
    std::vector<SANEBackendVREX::Option*> options;
    SANE_Int info = 0;
};

// The texts of an option's string-list constraint, in order.
std::vector<std::string> StringList(const SANEBackendVREX::Option& option);

}  // namespace optiontest
