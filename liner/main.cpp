// vexline, the one-liner wall door.
#include "liner/rundoor.h"
#include "liner/usage.h"
#include "platform/runtime/runtime.h"

int main(int argc, char** argv) {
    if (liner::AnswerInfoRequest(argc, argv)) return 0;
    return pc::RunProgram(argc, argv, liner::VexlineMain);
}
