/*
 * Starts the service process by passing its name and connection handler to the launch library.
 */
#include "platform/launch/KQQIPCMain.h"
#include "shader-compiler-service/CompilerServiceCore.h"

int main(int argc, char** argv) {
    qipc_main(argc, argv, kShaderCompilerServiceName, "The shader compiler service: compiles shaders for its clients.",
              handleShaderConnection);
}
