#version 330 core
// Vertex colours times the material colour under one directional light and an ambient term.
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;

uniform vec4 _Color;
// The camera and the light, the same for every object of a frame.
layout(std140) uniform Frame {
  mat4 uViewProjection;
  vec4 uCameraPos;
  vec4 uLightDir;  // xyz: direction the light travels, normalised
  vec4 uLightColor;
  vec4 uAmbient;
};

out vec4 fragColor;

void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir.xyz), 0.0);
  vec4 base = vColor * _Color;
  fragColor = vec4(base.rgb * (uAmbient.rgb + uLightColor.rgb * diffuse), base.a);
}
