// Stencil subject: lit, drawn only where a mask wrote the same _RefValue. Shows _BaseMap when _UseTexture
// is 1, else the flat _BaseColor; _Tint colours either.
VARYING vec3 v_Normal;
VARYING vec2 v_UV;

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in mat4 a_Model;
uniform mat4 _MatrixVP;
// The inverse transpose of a rotation-and-scale matrix, without inverting it: divide by each axis's
// squared scale, then rotate and scale as the matrix does.
vec3 WorldNormal(mat4 model, vec3 normal) {
    mat3 m = mat3(model);
    return m * (normal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])));
}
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
uniform vec4 _WorldSpaceLightDir;
uniform vec4 _LightColor0;
uniform vec4 _AmbientColor;
out vec4 fragColor;
void main() {
    vec4 albedo = mix(_BaseColor, texture(_BaseMap, v_UV), step(0.5, _UseTexture)) * _Tint;
    float diffuse = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightDir.xyz)), 0.0);
    fragColor = vec4(albedo.rgb * (_AmbientColor.rgb + _LightColor0.rgb * diffuse), albedo.a);
}
#endif
