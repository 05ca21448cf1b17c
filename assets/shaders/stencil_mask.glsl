// Stencil mask: draws no colour; marks its pixels in the stencil buffer with the material's _RefValue.
#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 3) in mat4 a_Model;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (a_Model * vec4(a_Position, 1.0)); }
#endif

#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
#endif
