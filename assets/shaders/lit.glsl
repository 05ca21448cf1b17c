// Lit: one directional light plus ambient, colour times an optional texture.
VARYING vec3 v_Normal;
VARYING vec2 v_UV;

#include "lighting"

#ifdef VERTEX
void main() {
    v_Normal = WorldNormal(a_Model, a_Normal);
    v_UV = a_UV;
    gl_Position = _MatrixVP * (a_Model * vec4(a_Position, 1.0));
}
#endif

#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    vec4 albedo = _BaseColor * texture(_MainTex, v_UV);
    fragColor = vec4(Lit(albedo.rgb, v_Normal), albedo.a);
}
#endif
