#version 330 core
// Shared vertex stage of the mesh shaders: world position and normal, vertex colour.
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
// The camera and the light, the same for every object of a frame.
layout(std140) uniform Frame {
  mat4 uViewProjection;
  vec4 uCameraPos;
  vec4 uLightDir;  // xyz: direction the light travels, normalised
  vec4 uLightColor;
  vec4 uAmbient;
};

out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;

void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
