# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed_file.cmake
# Writes a source whose function <name>() returns the bytes of INPUT as they
# stand, so that a file kept beside the code (a report template) is part of
# the program without being looked for at run time.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <string_view>\n"
  "namespace {\nconst unsigned char Bytes[] = { ${bytes} };\n}\n"
  "std::string_view ${SYMBOL}() { return { reinterpret_cast<const char*>(Bytes), sizeof Bytes }; }\n")
