// The paper formats of the driver package's page-format list, and the locale's default paper.
#pragma once

#include <vector>

#include "Cmn/Base/TKFString.h"

namespace SANEBackendVREX {

// One paper format: size in whole millimetres and in pxu (1/1200 inch), its key and its shown name.
struct TPageFormat {
    int x;                                   // width, mm
    int y;                                   // length, mm
    int pxu_x;                               // width, pxu
    int pxu_y;                               // length, pxu
    KestrinFramework::TKFString<char> code;  // key, by convention lower case ("a4", "custom")
    KestrinFramework::TKFString<char> name;  // shown to the user ("A4")
};

class PageFromats {
public:
    // Appends the formats of the page-format list file in document order. False, with the list left
    // alone, when the file cannot be loaded or its root is not "nameconfig".
    static bool getPageFormatList(std::vector<TPageFormat>& list);
    // The same of the list file at path.
    static bool getPageFormatList(const char* path, std::vector<TPageFormat>& list);
    // Logs the list at debug level on "utils/pagesizecp".
    static void print(const std::vector<TPageFormat>* list);

    // The package's file, read by its absolute path whatever the working directory.
    static const char kPageFormatFile[];
};

}  // namespace SANEBackendVREX

// "Letter" or "A4", as the locale's paper category (LC_ALL, LC_PAPER, LANG) prefers; leaves the
// process's LC_PAPER set from the environment.
const char* get_page_format_for_default_locale();
