// What the emulated scanner is: its inquiry contents and the behaviour of its job commands.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace scanemu {

struct ScannerModel {
    // --- INQUIRY (70-byte reply) ---
    std::string vendor = "VREXEMU";
    std::string product = "Emulated Scanner";
    uint32_t resolutions = 0x1133 | 0x0100 | 0x0800;   // 75..600 and 1200 dpi pairs (20 bits)
    uint8_t scannerType = 0x01 | 0x04 | 0x08;          // sheet feeder, flatbed, duplex path
    uint8_t compositions = 0x01 | 0x02 | 0x08 | 0x20;  // line art, halftone, grey 8, RGB 24
    uint32_t maxWidth = 10200;                         // bu (1/1200 inch)
    uint32_t maxLength = 16800;
    uint8_t colorSequence = 0;                  // 0 RGB ... 5 BGR: the order of raw colour components
    uint8_t colorStructure = 0;                 // 0 pixel triplets, 1 per-row colour planes
    uint8_t compressions = 0x01 | 0x10 | 0x40;  // none, JBIG, lossy JPEG
    uint8_t bandStructure = 0;
    uint8_t ccdMode = 0;
    uint8_t flatbedAlignment = 0;
    uint32_t maxAdfLength = 16800;
    uint32_t maxFlatbedLength = 14031;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 0;
    uint8_t jobTimeout = 0;
    uint8_t waitingTimeout = 0;
    uint8_t additionals = 0x01 | 0x08 | 0x10;  // extended inquiry, timeout protocol, extended set window

    // --- EXTENDED INQUIRY (255-byte reply) ---
    uint8_t brightness = 100;
    uint8_t contrast = 100;
    uint8_t sharpness = 4;
    uint8_t fringeRemoval = 0;
    uint8_t backgroundRemoval = 0;
    uint8_t rotationSupport = 0;
    uint8_t currentOrientation = 0;
    uint8_t extendedBrightness = 0;
    uint8_t encryptionMode = 0;
    uint8_t accountingModes = 0;
    uint16_t fbColorResolutions = 0x00DF;  // extended resolution bits: 75..600 dpi
    uint16_t adfColorResolutions = 0x00DF;
    uint8_t colorThreshold = 0;
    uint8_t supportAnotherPage = 0;
    uint16_t fbGrayResolutions = 0x00DF;
    uint16_t adfGrayResolutions = 0x00DF;
    uint8_t grayThreshold = 0;
    uint16_t fbBwResolutions = 0x00DF;
    uint16_t adfBwResolutions = 0x00DF;
    uint8_t bwThreshold = 0;
    uint8_t defaultUiResolution = 5;
    uint8_t drqmSupport = 0;

    // Raw byte overrides applied last (offset -> value), for fields a test wants odd.
    std::map<unsigned, uint8_t> inquiryBytes;
    std::map<unsigned, uint8_t> extendedInquiryBytes;

    // --- behaviour ---
    unsigned warmUpMs = 0;        // RESERVE answers WARMING_UP this long after the first RESERVE
    int startButtonPolls = 0;     // CHECK START EVENT answers BUSY this often per wait; -1: never pressed
    uint16_t startEventCode = 1;  // CHECK START EVENT bytes 9-10 once started
    unsigned feederSheets = 3;    // sheets in the document feeder at start (consumed across jobs)
    uint8_t sensorVendorId = 0;   // SET WINDOW reply byte 18
    unsigned blockLines = 64;     // lines per image block
    int jpegQuality = 90;
    bool jpegSubsample420 = false;  // colour JPEG as 4:2:0 instead of 4:4:4
    unsigned jpegRestartInterval = 0;
    uint8_t jbigOptions = 0x08;  // TPBON; 0x40 LRLTWO
    unsigned jbigStripeLines = 128;
    uint8_t jbigMaxAtShift = 0;  // MX; non-zero lets the encoder move the adaptive template
    bool recordBlocks = false;   // keep the bytes of every image block sent

    // --- the USB face (an emulated printer-class device) ---
    uint16_t usbVendorId = 0x1234;
    uint16_t usbProductId = 0x5678;
    std::string usbSerial = "EMU0001";
    std::string usbManufacturer = "VREXEMU";
    std::string usbProduct = "Emulated Scanner";
    uint8_t usbInterface = 0;  // the printer interface's number
    // The IEEE 1284 device ID; "EXT" in CMD announces the extended ID.
    std::string usbDeviceId = "MFG:VREXEMU;MDL:Emulated Scanner;CMD:KSRP,EXT;MODE:PRN,SCN;";
    std::string usbExtendedId = "MFG:VREXEMU;MDL:Emulated Scanner;SN:EMU0001;";
    bool usbEp0 = true;      // answers the inquiries on the control endpoint; else "NOTSPPRT"
    bool usbAsleep = false;  // starts in power save: control inquiries answer "MPS-MODE"

    bool documentLoaded(unsigned sheetsLeft) const;
};

// The INQUIRY reply body for the model (70 bytes, header included).
std::vector<uint8_t> buildInquiryReply(const ScannerModel& model, bool documentLoaded);
// The EXTENDED INQUIRY reply (255 bytes, header included).
std::vector<uint8_t> buildExtendedInquiryReply(const ScannerModel& model);

}  // namespace scanemu
