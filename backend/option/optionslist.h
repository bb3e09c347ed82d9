// The Driver's record of its option objects, and its dump into the log.
#pragma once

namespace SANEBackendVREX {

class OptionPreview;
class OptionResolution;
class OptionImageComposition;
class OptionDocSource;
class OptionPageFormat;
class OptionSide;

struct OptionsList {
    OptionPreview* preview = nullptr;
    OptionResolution* resolution = nullptr;
    OptionImageComposition* composition = nullptr;
    OptionDocSource* docSource = nullptr;
    OptionPageFormat* pageFormat = nullptr;
    OptionSide* left = nullptr;
    OptionSide* right = nullptr;
    OptionSide* top = nullptr;
    OptionSide* bottom = nullptr;
    int offset = 0;
};

// The current values at debug level on the logger "dump"; options that are not there are passed over.
void dump_OptionsList(const OptionsList& list);

}  // namespace SANEBackendVREX
