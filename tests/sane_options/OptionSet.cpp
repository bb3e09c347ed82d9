/*
 * Builds a complete, linked group of scanner options from a capability record and lets tests reach
 * them by number or by name. The constructor creates the options, connects source, page format and
 * edges to one another, and fixes their order in a list whose index is the option number. Access
 * by name looks the number up first and then goes through the same bounds-checked control call as
 * access by number. The set calls leave their flags in a shared info field, which the next set
 * overwrites.
 */
#include "OptionSet.h"

#include <cstring>

#include "sane_descriptors/DescriptorCheck.h"

using KestrinFramework::KSRPSDK::KSRPCapabilities;
using namespace SANEBackendVREX;

namespace optiontest {

// The capabilities are copied first because source and page format are given the address of the
// member, not of the argument. They also get addresses of other members, so a set has to stay
// where it was built.
OptionSet::OptionSet(const KSRPCapabilities& capabilities, unsigned configuredResolutions,
                     unsigned configuredCompositions)
    : caps(capabilities) {
    mode.reset(new OptionImageComposition(caps.imageCompositions, configuredCompositions));
    // A resolution found in just one of the seven words is enough to be offered, whatever source
    // or colour it belongs to.
    const unsigned allResolutions = caps.resolutions | caps.flatbedColorResolutions |
                                    caps.adfColorResolutions | caps.flatbedGrayResolutions |
                                    caps.adfGrayResolutions | caps.flatbedBwResolutions |
                                    caps.adfBwResolutions;
    resolution.reset(new OptionResolution(allResolutions, configuredResolutions));
    source.reset(new OptionDocSource(&caps, &preview));
    pageFormat.reset(new OptionPageFormat(&left, &right, &top, &bottom, &caps, source.get(), {}));
    source->setPageFormat(pageFormat.get());
    for (OptionSide* side : {&left, &right, &top, &bottom}) side->setPageFormat(pageFormat.get());

    // With sourceTypes 0x09 both flags are true and the source option is offered; with 0x08 there
    // is a feeder alone, so preview is disabled; with 0x01 neither happens. The source object
    // exists in all three cases, since the page format needs it.
    const bool feeder = (caps.sourceTypes & 8) != 0;
    const bool several = feeder && (caps.sourceTypes & 7) != 0;
    if (feeder && (caps.sourceTypes & 7) == 0) preview.disable();
    options = {&count, &preview, &quality, mode.get(), resolution.get(), &area};
    if (several) options.push_back(source.get());
    for (Option* option : std::initializer_list<Option*>{pageFormat.get(), &left, &top, &right, &bottom})
        options.push_back(option);
    // Counted last, and the count option includes itself: 11 options without the source choice, 12
    // with it.
    count.set_count(static_cast<int>(options.size()));
}

const SANE_Option_Descriptor* OptionSet::descriptor(int n) const {
    return n >= 0 && static_cast<size_t>(n) < options.size() ? options[n]->get_descriptor() : nullptr;
}

// The -1 that find() returns for an unknown name ends here as unsupported, which is why the word
// helpers pass it on unchecked.
SANE_Status OptionSet::control(int n, SANE_Action action, void* value, SANE_Int* flags) {
    if (n < 0 || static_cast<size_t>(n) >= options.size()) return SANE_STATUS_UNSUPPORTED;
    return options[n]->control(action, value, flags);
}

int OptionSet::find(const std::string& name) const {
    for (size_t i = 0; i < options.size(); ++i) {
        const char* own = options[i]->get_descriptor()->name;
        if (own != nullptr && name == own) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> OptionSet::names() const {
    std::vector<std::string> all;
    for (const Option* option : options) {
        const SANE_Option_Descriptor* d = option->get_descriptor();
        all.push_back(d->type == SANE_TYPE_GROUP ? std::string("[") + d->title + "]" : d->name);
    }
    return all;
}

std::vector<std::string> OptionSet::stringList(const std::string& name) const {
    const int n = find(name);
    return n < 0 ? std::vector<std::string>() : StringList(*options[n]);
}

std::vector<std::string> OptionSet::problems() {
    return saneconformance::CheckOptions(
        [this](int n) { return descriptor(n); },
        [this](int n, SANE_Action a, void* v, SANE_Int* i) { return control(n, a, v, i); });
}

std::string OptionSet::getText(const std::string& name) {
    const int n = find(name);
    if (n < 0) return "<not offered>";
    // One spare zero byte ends the text even if the option fills its whole size.
    std::vector<char> buffer(static_cast<size_t>(descriptor(n)->size) + 1, '\0');
    if (control(n, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD) return "<get failed>";
    return buffer.data();
}

SANE_Status OptionSet::setText(const std::string& name, const std::string& text) {
    const int n = find(name);
    if (n < 0) return SANE_STATUS_UNSUPPORTED;
    // At least the option's declared size, so an option reading that far stays inside the buffer;
    // a longer text is still passed uncut.
    std::vector<char> buffer(std::max(static_cast<size_t>(descriptor(n)->size), text.size() + 1), '\0');
    std::memcpy(buffer.data(), text.c_str(), text.size());
    info = 0;
    return control(n, SANE_ACTION_SET_VALUE, buffer.data(), &info);
}

// Returns -12345 when the read fails, a number no edge or resolution in these tests takes.
SANE_Word OptionSet::getWord(const std::string& name) {
    SANE_Word value = -12345;
    control(find(name), SANE_ACTION_GET_VALUE, &value, nullptr);
    return value;
}

// The caller's variable is passed through, so it receives the value the option really stored.
SANE_Status OptionSet::setWord(const std::string& name, SANE_Word& value) {
    info = 0;
    return control(find(name), SANE_ACTION_SET_VALUE, &value, &info);
}

// Valid just for an option with a string-list constraint; the walk relies on the closing null
// pointer.
std::vector<std::string> StringList(const Option& option) {
    std::vector<std::string> texts;
    for (const SANE_String_Const* p = option.get_descriptor()->constraint.string_list; *p != nullptr; ++p)
        texts.push_back(*p);
    return texts;
}

}  // namespace optiontest
