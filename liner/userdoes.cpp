#include "liner/userdoes.h"

#include "platform/runtime/dos.h"
#include "platform/runtime/runtime.h"
#include "records/doorfiles.h"

namespace liner {

namespace {

// The file this run wrote last, so that the end deletes that one and no
// other (nothing before the first cycle has written it).
std::string& Written() {
    static std::string name;
    return name;
}

} // namespace

std::string UserDoesName() {
    const std::string node = pc::ParamStr(1);
    if (node.find_first_of("\\/") != std::string::npos || node.find("..") != std::string::npos)
        return {};
    return ConfigRa.SystemPath.str() + "USERDOES." + node;
}

void WriteUserDoes(std::string_view text) {
    const std::string name = UserDoesName();
    if (name.empty()) return;
    pc::IoCheckOff unchecked;
    pc::TextRec f;
    pc::Assign(f, name);
    pc::Rewrite(f);
    pc::WriteLn(f, text);
    pc::Close(f);
    pc::IOResult();
    Written() = name;
}

void DeleteUserDoes() {
    if (Written().empty()) return;
    pc::IoCheckOff unchecked;
    pc::FileRec f;
    pc::Assign(f, Written());
    pc::Erase(f);
    pc::IOResult();
    Written().clear();
}

} // namespace liner
