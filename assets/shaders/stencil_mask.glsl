// Stencil mask: draws no colour; marks its pixels in the stencil buffer with the material's _RefValue.
// _MaskRect (half width, half height, corner radius, in the mesh's own units, around its origin) rounds the
// corners of a flat mask off; a radius of 0 keeps the whole mesh.
VARYING vec2 v_Local;

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 3) in mat4 a_Model;
uniform mat4 _MatrixVP;
void main() {
    v_Local = a_Position.xy;
    gl_Position = _MatrixVP * (a_Model * vec4(a_Position, 1.0));
}
#endif

#ifdef FRAGMENT
uniform vec4 _MaskRect;
out vec4 fragColor;
void main() {
    float r = _MaskRect.z;
    if (r > 0.0) {
        vec2 q = abs(v_Local) - (_MaskRect.xy - vec2(r));
        if (length(max(q, 0.0)) > r) discard;
    }
    fragColor = vec4(0.0);
}
#endif
