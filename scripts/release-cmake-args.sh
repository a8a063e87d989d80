# Sourced by run-program.sh and profile-eds-tool.sh: the release's compiler, linker and
# build type. The profile's tree must be configured as the release's, or the profile
# would describe other code.
lld=-fuse-ld=lld
release_cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DCMAKE_EXE_LINKER_FLAGS=$lld -DCMAKE_SHARED_LINKER_FLAGS=$lld -DCMAKE_MODULE_LINKER_FLAGS=$lld)
