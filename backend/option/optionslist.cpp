/*
 * Writes a snapshot of the option values to the log, one line for each option present.
 * dump_OptionsList reads the values through the accessors of the option objects and changes none
 * of them. Numeric codes for mode and source pass through helpers that turn them into names, with
 * a range check before the cast to the enum. The frame lines and the offset are written even when
 * every pointer in the list is null.
 */
#include "backend/option/optionslist.h"

#include "Cmn/KSRPSDK/KSRPParamTypes.h"
#include "backend/option/optioncomposition.h"
#include "backend/option/optiondocsource.h"
#include "backend/option/optionpageformat.h"
#include "backend/option/optionpreview.h"
#include "backend/option/optionresolution.h"
#include "backend/option/optionside.h"
#include "backend/utils/backendlog.h"

using KestrinFramework::KSRPSDK::KSRPParamImageComposition;
using KestrinFramework::KSRPSDK::KSRPParamResolution;
using KestrinFramework::KSRPSDK::KSRPParamSourceType;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
// The mode option's code is 255 when the device names no known mode.
const char* CompositionName(int code) {
    // The check keeps a code such as 255 away from toString; the line then ends after its label.
    return code >= KSRPParamImageComposition::LINEART && code <= KSRPParamImageComposition::RGB
               ? KSRPParamImageComposition::toString(static_cast<KSRPParamImageComposition::E>(code))
               : "";
}

const char* SourceName(int code) {
    return code >= KSRPParamSourceType::FLATBED && code <= KSRPParamSourceType::AUTO
               ? KSRPParamSourceType::toString(static_cast<KSRPParamSourceType::E>(code))
               : "";
}

// Needs a variable called logger in the scope where it is used. As a macro it records the line of
// each use, while the function name is fixed text.
#define DUMP_LINE(...) logger.formattedLog(1, __FILE__, "dump_OptionsList", __LINE__, __VA_ARGS__)
}  // namespace

void dump_OptionsList(const OptionsList& list) {
    static const SLogger logger = SLogger::GetInstance("dump");
    // Leaves before any option is touched, so a dump costs next to nothing when level 1 is off.
    if (!logger.isEnabledFor(1)) return;
    DUMP_LINE("Scanning Option List:----------------");
    if (list.preview != nullptr)
        DUMP_LINE("OptionPreview:                  %s", list.preview->bv() ? "Yes" : "No");
    // The value is the dpi number itself, and the enumerators carry the same numbers, so a plain
    // cast is enough.
    if (list.resolution != nullptr)
        DUMP_LINE("OptionResolution:               %s",
                  KSRPParamResolution::toString(static_cast<KSRPParamResolution::E>(list.resolution->bv())));
    if (list.composition != nullptr)
        DUMP_LINE("OptionImageComposition:         %s", CompositionName(list.composition->bv()));
    if (list.docSource != nullptr)
        DUMP_LINE("OptionDocSource:                %s", SourceName(list.docSource->source_code()));
    if (list.pageFormat != nullptr)
        DUMP_LINE("OptionPageFormat:               %s", list.pageFormat->current_entry());
    if (list.left != nullptr) DUMP_LINE("OptionSide left:                %d", list.left->bv());
    if (list.right != nullptr) DUMP_LINE("OptionSide right:               %d", list.right->bv());
    if (list.top != nullptr) DUMP_LINE("OptionSide top:                 %d", list.top->bv());
    if (list.bottom != nullptr) DUMP_LINE("OptionSide bottom:              %d", list.bottom->bv());
    DUMP_LINE("offset:                         %d", list.offset);
    DUMP_LINE("-------------------------------------");
}

}  // namespace SANEBackendVREX
