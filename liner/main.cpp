// vexline, the one-liner wall door.
#include "liner/rundoor.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
    return pc::RunProgram(argc, argv, liner::VexlineMain);
}
