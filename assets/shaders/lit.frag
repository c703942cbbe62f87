#version 330 core
// Vertex colours times the material colour under one directional light and an ambient term.
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;

uniform vec4 _Color;
uniform vec3 uLightDir;     // direction the light travels, normalised
uniform vec3 uLightColor;
uniform vec3 uAmbient;

out vec4 fragColor;

void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec4 base = vColor * _Color;
  fragColor = vec4(base.rgb * (uAmbient + uLightColor * diffuse), base.a);
}
