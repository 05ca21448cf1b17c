// Shared by the lit shaders: the instanced vertex inputs, world-space normals and the directional light.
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
#endif

#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightDir;
uniform vec4 _LightColor0;
uniform vec4 _AmbientColor;
// Ambient plus one directional light on a surface of the given colour.
vec3 Lit(vec3 albedo, vec3 normal) {
    float diffuse = max(dot(normalize(normal), normalize(_WorldSpaceLightDir.xyz)), 0.0);
    return albedo * (_AmbientColor.rgb + _LightColor0.rgb * diffuse);
}
#endif
