// EXITINFO.BBS: the caller's complete user record and the details of the
// call, as the BBS hands it to the door and reads it back. One record of
// 2363 bytes at offset 0, little-endian, in the RemoteAccess 2.00 layout.
//
// The record is always read and written whole. Only the fields the door
// uses have names; every other byte sits in a Filler array and is written
// back exactly as it was read. Strings are length-prefixed (pc::PString);
// bytes past a string's length are left as they came from the file.
// The integer fields are unaligned: read them by value (a local copy, or
// +Rec.Field where a reference would bind, as in a test's EXPECT_EQ).
// The file itself is read and written only through exitinfofile.h.
#pragma once
#include "platform/runtime/pstring.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kit {

#pragma pack(push, 1)
struct ExitInfoRecord {
    uint16_t Baud;            // connection speed in bits per second
    int32_t SystemCalls;      // calls the BBS has taken
    uint8_t Filler6[235];     // rest of the system and time-log data
    pc::PString<35> Name;     // caller's name
    pc::PString<25> Location; // caller's city or location
    uint8_t Filler303[51];    // organisation
    pc::PString<50> Address1;
    pc::PString<50> Address2;
    pc::PString<50> Address3;
    pc::PString<35> Handle;     // caller's alias
    pc::PString<80> Comment;    // sysop's comment on the caller
    uint32_t PasswordCRC;       // CRC-32 of the caller's password
    pc::PString<15> DataPhone;  // data or business telephone
    pc::PString<15> VoicePhone; // home or voice telephone
    pc::PString<5> LastTime;    // time of the previous call
    pc::PString<8> LastDate;    // date of the previous call
    uint8_t Attribute;          // first attribute byte
    uint8_t Attribute2;         // second attribute byte; bit 0: hot keys
    uint8_t Flags[4];           // flag sets A to D; bit 0 is flag 1
    int32_t Credit;
    int32_t Pending; // credit pending
    uint16_t MsgsPosted;
    uint16_t Security; // caller's security level
    int32_t LastRead;  // last message read
    int32_t NoCalls;   // calls this caller has made
    int32_t Uploads;
    int32_t Downloads;
    int32_t UploadsK;
    int32_t DownloadsK;
    uint8_t Filler717[4];     // kilobytes downloaded today
    int16_t Elapsed;          // minutes used today
    uint16_t ScreenLength;    // caller's screen length in lines
    uint8_t Filler725[1];     // last password change
    uint16_t Group;           // caller's user group
    uint8_t Filler728[400];   // combined message areas
    pc::PString<8> FirstDate; // date of the first call
    pc::PString<8> BirthDate;
    pc::PString<8> SubDate; // subscription date
    uint8_t Filler1155[2];  // screen width, language
    uint8_t DateFormat;     // 0 DD-MM-YY, 1 MM-DD-YY, 2 YY-MM-DD, 3 DD-Mmm-YY
    uint8_t Filler1158[135];
    uint16_t TimeLimit; // minutes allowed for this call
    uint8_t Filler1295[4];
    uint16_t UserRecord; // record number in the BBS's user file
    uint8_t Filler1301[2];
    uint16_t NumberPages; // the count shown for the ^K F display code
    uint8_t Filler1305[958];
    uint8_t StatusLine; // the sysop's status-line page
    uint8_t Filler2264[99];

    ExitInfoRecord() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little,
              "EXITINFO.BBS is little-endian and is read into the record as it is");
static_assert(sizeof(ExitInfoRecord) == 2363);
static_assert(alignof(ExitInfoRecord) == 1);
static_assert(offsetof(ExitInfoRecord, Baud) == 0);
static_assert(offsetof(ExitInfoRecord, SystemCalls) == 2);
static_assert(offsetof(ExitInfoRecord, Filler6) == 6);
static_assert(offsetof(ExitInfoRecord, Name) == 241);
static_assert(offsetof(ExitInfoRecord, Location) == 277);
static_assert(offsetof(ExitInfoRecord, Filler303) == 303);
static_assert(offsetof(ExitInfoRecord, Address1) == 354);
static_assert(offsetof(ExitInfoRecord, Address2) == 405);
static_assert(offsetof(ExitInfoRecord, Address3) == 456);
static_assert(offsetof(ExitInfoRecord, Handle) == 507);
static_assert(offsetof(ExitInfoRecord, Comment) == 543);
static_assert(offsetof(ExitInfoRecord, PasswordCRC) == 624);
static_assert(offsetof(ExitInfoRecord, DataPhone) == 628);
static_assert(offsetof(ExitInfoRecord, VoicePhone) == 644);
static_assert(offsetof(ExitInfoRecord, LastTime) == 660);
static_assert(offsetof(ExitInfoRecord, LastDate) == 666);
static_assert(offsetof(ExitInfoRecord, Attribute) == 675);
static_assert(offsetof(ExitInfoRecord, Attribute2) == 676);
static_assert(offsetof(ExitInfoRecord, Flags) == 677);
static_assert(offsetof(ExitInfoRecord, Credit) == 681);
static_assert(offsetof(ExitInfoRecord, Pending) == 685);
static_assert(offsetof(ExitInfoRecord, MsgsPosted) == 689);
static_assert(offsetof(ExitInfoRecord, Security) == 691);
static_assert(offsetof(ExitInfoRecord, LastRead) == 693);
static_assert(offsetof(ExitInfoRecord, NoCalls) == 697);
static_assert(offsetof(ExitInfoRecord, Uploads) == 701);
static_assert(offsetof(ExitInfoRecord, Downloads) == 705);
static_assert(offsetof(ExitInfoRecord, UploadsK) == 709);
static_assert(offsetof(ExitInfoRecord, DownloadsK) == 713);
static_assert(offsetof(ExitInfoRecord, Filler717) == 717);
static_assert(offsetof(ExitInfoRecord, Elapsed) == 721);
static_assert(offsetof(ExitInfoRecord, ScreenLength) == 723);
static_assert(offsetof(ExitInfoRecord, Filler725) == 725);
static_assert(offsetof(ExitInfoRecord, Group) == 726);
static_assert(offsetof(ExitInfoRecord, Filler728) == 728);
static_assert(offsetof(ExitInfoRecord, FirstDate) == 1128);
static_assert(offsetof(ExitInfoRecord, BirthDate) == 1137);
static_assert(offsetof(ExitInfoRecord, SubDate) == 1146);
static_assert(offsetof(ExitInfoRecord, Filler1155) == 1155);
static_assert(offsetof(ExitInfoRecord, DateFormat) == 1157);
static_assert(offsetof(ExitInfoRecord, Filler1158) == 1158);
static_assert(offsetof(ExitInfoRecord, TimeLimit) == 1293);
static_assert(offsetof(ExitInfoRecord, Filler1295) == 1295);
static_assert(offsetof(ExitInfoRecord, UserRecord) == 1299);
static_assert(offsetof(ExitInfoRecord, Filler1301) == 1301);
static_assert(offsetof(ExitInfoRecord, NumberPages) == 1303);
static_assert(offsetof(ExitInfoRecord, Filler1305) == 1305);
static_assert(offsetof(ExitInfoRecord, StatusLine) == 2263);
static_assert(offsetof(ExitInfoRecord, Filler2264) == 2264);

} // namespace kit
