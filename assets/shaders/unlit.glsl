// Unlit: colour times an optional texture, no lighting.
VARYING vec2 v_UV;

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in mat4 a_Model;
uniform mat4 _MatrixVP;
void main() {
    v_UV = a_UV;
    gl_Position = _MatrixVP * (a_Model * vec4(a_Position, 1.0));
}
#endif

#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = _BaseColor * texture(_MainTex, v_UV); }
#endif
