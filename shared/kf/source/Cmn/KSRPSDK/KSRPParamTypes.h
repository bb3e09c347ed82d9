#pragma once

namespace KestrinFramework {
namespace KSRPSDK {

// A resolution in dots per inch.
struct KSRPParamResolution {
    enum E {
        _75 = 75,
        _100 = 100,
        _150 = 150,
        _200 = 200,
        _300 = 300,
        _600 = 600,
        _1200 = 1200,
        _2400 = 2400,
        _4800 = 4800,
        _9600 = 9600,
    };
    // "_75" ... "_9600"; "" for a value not in the list.
    static const char* toString(E resolution);
};

struct KSRPParamImageComposition {
    enum E {
        LINEART = 0,
        HALF_TONE = 1,
        GRAY = 2,
        RGB = 3,
    };
    static const char* toString(E composition);
};

struct KSRPParamSourceType {
    enum E {
        FLATBED = 0,
        ADF = 1,
        DUPLEX_SHORT_EDGE = 2,
        DUPLEX_LONG_EDGE = 3,
        // The ADF when a document is loaded in it, else the flatbed.
        AUTO = 4,
    };
    static const char* toString(E source);
};

struct KSRPDocOrientation {
    enum E {
        SIDEWAYS = 0,
        UPRIGHT = 1,
        // The scanner's own orientation; only in requests.
        DEVICE_DEFINED = 2,
    };
    static const char* toString(E orientation);
};

// Single bits, in the order of the accounting modes of the extended inquiry.
struct KSRPAccountingMode {
    enum E {
        ACCOUNTING = 1,
        ID_ONLY = 2,
        UP_TOKEN = 4,
        PINCODE_PASSWORD = 8,
    };
};

struct KSRPPermission {
    enum E {
        PERMISSION_0 = 0,
        PERMISSION_1 = 1,
    };
};

// The colour order in which image blocks are delivered.
struct KSRPOutputConversionType {
    enum E {
        BGR_TRIPLETS = 0,
        RGB_TRIPLETS = 1,
        // The block as the scanner sent it, compressed blocks included.
        NO_CONVERSION = 2,
    };
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
