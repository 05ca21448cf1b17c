// Stencil subject: lit, drawn only where a mask wrote the same _RefValue. Shows _BaseMap when _UseTexture
// is 1, else the flat _BaseColor; _Tint colours either.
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
uniform vec4 _Tint;
uniform sampler2D _BaseMap;
uniform float _UseTexture;
out vec4 fragColor;
void main() {
    vec4 albedo = mix(_BaseColor, texture(_BaseMap, v_UV), step(0.5, _UseTexture)) * _Tint;
    fragColor = vec4(Lit(albedo.rgb, v_Normal), albedo.a);
}
#endif
