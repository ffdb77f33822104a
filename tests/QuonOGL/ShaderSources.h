#pragma once
// GLSL sources the shader tests write to files: one that works and the ways a shader fails.

// Passes the fixed-function position through.
inline const char* const passVertex = "#version 130\nvoid main() { gl_Position = ftransform(); }\n";
// A missing semicolon: the compile fails.
inline const char* const brokenFragment = "#version 130\nvoid main() { gl_FragColor = vec4(1.0) }\n";
// Compiles, but the function it calls is defined nowhere, so only the link fails.
inline const char* const unresolvedFragment = "#version 130\nvec4 shade();\nvoid main() { gl_FragColor = shade(); }\n";
