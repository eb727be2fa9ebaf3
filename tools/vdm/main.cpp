// velodra-vdm: inspect and convert model package files (".vdm").
#include "VdmTool.hpp"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return velodra::vdmtool::Main(args, std::cout, std::cerr);
}
