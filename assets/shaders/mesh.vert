#version 330 core
// Shared vertex stage of the mesh shaders: world position and normal, vertex colour. Built
// with INSTANCED defined, each instance brings its placement and main colour as attributes
// (the main colour is then folded into the vertex colour and _Color is white).
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;

#ifdef INSTANCED
layout(location = 4) in mat4 aModel;         // locations 4 to 7
layout(location = 8) in mat3 aNormalMatrix;  // locations 8 to 10
layout(location = 11) in vec4 aTint;
#else
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
#endif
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
#ifdef INSTANCED
  vec4 world = aModel * vec4(aPosition, 1.0);
  vNormal = aNormalMatrix * aNormal;
  vColor = aColor * aTint;
#else
  vec4 world = uModel * vec4(aPosition, 1.0);
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
#endif
  vWorldPos = world.xyz;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
